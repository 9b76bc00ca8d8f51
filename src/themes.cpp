#include "themes.hpp"
