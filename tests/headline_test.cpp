#include "headline.hpp"

#include <gtest/gtest.h>
