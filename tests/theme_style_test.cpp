#include "theme_style.hpp"

#include <gtest/gtest.h>
