#include "hover.hpp"
