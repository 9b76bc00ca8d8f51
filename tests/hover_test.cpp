#include "hover.hpp"

#include <gtest/gtest.h>
