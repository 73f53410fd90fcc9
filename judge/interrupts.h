// judge's own signals: the ones that end it stop every run first, and the
// job-control stop takes the runs with it.
#pragma once

namespace judge {

// Handles every signal whose default would end judge (but those that were
// ignored when judge started), and SIGTSTP, SIGTTIN and SIGTTOU. SIGPIPE is
// ignored: a write to a reader that has gone fails, and judge reports it.
void install_signal_handlers();

// Readable once judge must stop: on a signal, or when stop is requested.
int stop_fd();
bool stop_requested();
void request_stop();

// The signal that interrupted judge, 0 when none did.
int interrupting_signal();

// Ends judge by sig, as if it had not been handled.
[[noreturn]] void end_by_signal(int sig);

}  // namespace judge
