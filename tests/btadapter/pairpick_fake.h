// Control of the test fake of the device chooser (Pairpick.dll).
#pragma once

#if defined(_WIN32)
#  if defined(PAIRPICK_FAKE_BUILD)
#    define PAIRPICK_FAKE_API __declspec(dllexport)
#  else
#    define PAIRPICK_FAKE_API __declspec(dllimport)
#  endif
#else
#  define PAIRPICK_FAKE_API __attribute__((visibility("default")))
#endif

extern "C" {
// What the next dialogs answer: the result and, for 0 or more, the address
// text written out.
PAIRPICK_FAKE_API void PairpickFake_answer(int result, const char *address);
PAIRPICK_FAKE_API int PairpickFake_calls(void);
// The device list of the last dialog into out; its length.
PAIRPICK_FAKE_API int PairpickFake_lastList(char *out, int size);
PAIRPICK_FAKE_API void PairpickFake_reset(void);
}
