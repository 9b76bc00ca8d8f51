#include "theme_style.hpp"
