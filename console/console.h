// The text-console operations every screen of the program is drawn with.
// They act on one 80x25 screen model; the backend set up by a Session shows it.
#pragma once

#include "console/cp866.h"
#include "console/streams.h"

#include <string>
#include <vector>

namespace console {

class Backend;

// One run of the program on a backend: a fresh screen, a fresh standard input
// stream and standard output buffer. Ending it flushes standard output and shows
// the screen one last time.
class Session {
 public:
  explicit Session(Backend& backend);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Ends the session (the destructor does it too) and returns what went wrong with
  // the standard streams on the way, one line each ("standard output: No space left
  // on device"); the program ran on regardless, since the screen still worked.
  std::vector<std::string> end();
};

void window(int left, int top, int right, int bottom);
void clrscr();
void gotoxy(int x, int y);
void textcolor(int color);
void textbackground(int color);
void cputs(const char* text);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int getch();
void delay(unsigned ms);
void _setcursortype(int type);  // 0 hidden, 1 or 2 the normal cursor

// Standard output: at the cursor when it is the console, else into its file.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens "CON", the console device: a descriptor, or -1 with errno set. The
// session closes what is still open when it ends.
int open_device();
// Closes a descriptor open_device gave in this session; any other is left alone.
void close_device(int fd);

// The standard input stream, one for the whole session.
InputStream& standard_input();

}  // namespace console
