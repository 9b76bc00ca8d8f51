// kestrotool headline: what the widget says about a snapshot at an instant.

#include "command.hpp"
#include "headline.hpp"
