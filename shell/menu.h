// The pieces the main loop is made of: the backdrop and the menu bar.
#pragma once

namespace shell {

void Window(int z);
void DrawItem(int Item, int Menu_Item);
int Menu(int Menu_Item);
extern const char* const MenuItems[4];

}  // namespace shell
