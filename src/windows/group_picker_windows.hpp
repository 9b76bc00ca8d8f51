#pragma once
// The group picker that covers the panel.

#include "shell_windows.hpp"

namespace kestro::win {

void openGroupPicker(shell& s);
void closeGroupPicker(shell& s);
// Chooses group field i; −1 does nothing.
void activateGroup(shell& s, int i);
int moveGroup(int focus, int key);
// The group field under design point p, or −1.
int hitGroupField(pixelPoint p);
void paintGroupPicker(shell& s, canvas& c);

}  // namespace kestro::win
