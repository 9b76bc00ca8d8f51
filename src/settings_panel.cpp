#include "settings_panel.hpp"
