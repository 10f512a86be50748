// The pieces the main loop is made of: the backdrop and the menu bar.
#pragma once

#include <string_view>

#include "console/cp866.h"
#include "console/screen.h"

namespace shell {

// The backdrop's modes, for Window.
inline constexpr int kAfterCommand = 0;  // status line "Нажмите < Enter >"
inline constexpr int kRunPage = 1;       // drawn a row at a time, no status line
inline constexpr int kAtMenu = 2;        // status line "Выберите пункт меню и нажмите < Enter >"

void Window(int z);
void DrawItem(int Item, int Menu_Item);
int Menu(int Menu_Item);

inline constexpr int kItems = 4;
namespace captions {
using namespace console::literals;
inline constexpr const char* kTable[kItems] = {"  Данные  "_cp866, "  Запуск  "_cp866, "  О программе  "_cp866,
                                               "  Выход  "_cp866};
}  // namespace captions
inline constexpr auto& MenuItems = captions::kTable;

// The captions stand side by side from column 1; blocks fill the rest of the row.
constexpr int captions_width() {
  int width = 0;
  for (const char* caption : MenuItems) width += static_cast<int>(std::string_view(caption).size());
  return width;
}
inline constexpr int kBarFill = console::kColumns - captions_width();
static_assert(kBarFill == 36);

}  // namespace shell
