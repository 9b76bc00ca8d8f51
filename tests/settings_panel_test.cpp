#include "settings_panel.hpp"

#include <gtest/gtest.h>
