#include "rounded_pixels.hpp"

#include <gtest/gtest.h>
