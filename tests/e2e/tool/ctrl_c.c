/* Starts a program on this console, presses Ctrl+C once the program has begun to
 * write, and records how it ended:
 *   zhid_ctrl_c.exe RESULT_FILE COMMAND_LINE
 * RESULT_FILE receives the program's standard output and error, then "exit N", or
 * "still running" when it had not ended 10 s after the event (it is then ended).
 * Console events need a console: under Wine, run this on a terminal. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static BOOL WINAPI keepRunning(DWORD event) {
  (void)event;
  return TRUE; /* the event is meant for the child */
}

static DWORD sizeOf(HANDLE file) {
  DWORD high = 0;
  return GetFileSize(file, &high);
}

int main(int argc, char **argv) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  STARTUPINFOA startup;
  PROCESS_INFORMATION process;
  HANDLE output;
  DWORD code = 0, waited, written;
  char verdict[64];
  int i;

  if (argc != 3) {
    fprintf(stderr, "usage: zhid_ctrl_c.exe RESULT_FILE COMMAND_LINE\n");
    return 2;
  }
  SetConsoleCtrlHandler(keepRunning, TRUE);
  output = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
  if (output == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "cannot create %s: %lu\n", argv[1], GetLastError());
    return 2;
  }
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  if (!CreateProcessA(NULL, argv[2], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
    fprintf(stderr, "cannot start %s: %lu\n", argv[2], GetLastError());
    return 2;
  }
  /* Its first line says it is under way; a moment more and it waits in its loop. */
  for (i = 0; i < 200 && sizeOf(output) == 0; ++i) Sleep(50);
  Sleep(300);
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    fprintf(stderr, "GenerateConsoleCtrlEvent failed: %lu (no console?)\n", GetLastError());
    TerminateProcess(process.hProcess, 99);
    return 2;
  }
  waited = WaitForSingleObject(process.hProcess, 10000);
  if (waited == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
    snprintf(verdict, sizeof verdict, "exit %lu\n", code);
  } else {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 10000);
    snprintf(verdict, sizeof verdict, "still running\n");
  }
  SetFilePointer(output, 0, NULL, FILE_END);
  WriteFile(output, verdict, (DWORD)strlen(verdict), &written, NULL);
  CloseHandle(output);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
