#include "headline.hpp"
