#include "display.hpp"

#include <gtest/gtest.h>
