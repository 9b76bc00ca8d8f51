#include "themes.hpp"

#include <gtest/gtest.h>
