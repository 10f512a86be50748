// The menu shell: the backdrop, the menu bar and the program's main loop.
#pragma once

namespace shell {

// The main loop, from the first menu to the exit item, on the current console session.
void run();

// The pieces the loop is made of.
void Window(int z);
void DrawItem(int Item, int Menu_Item);
int Menu(int Menu_Item);
extern const char* const MenuItems[4];

}  // namespace shell
