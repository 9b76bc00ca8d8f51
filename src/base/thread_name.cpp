#include "thread_name.hpp"

// The Windows build's is in thread_name_windows.cpp, bound at run time.
#ifndef _WIN32

#include <pthread.h>

namespace kestro {

void nameThisThread(std::string_view name) {
  char cut[16] = {};
  name.copy(cut, sizeof cut - 1);
  pthread_setname_np(pthread_self(), cut);
}

}  // namespace kestro

#endif
