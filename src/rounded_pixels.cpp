#include "rounded_pixels.hpp"
