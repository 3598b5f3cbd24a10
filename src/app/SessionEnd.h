#pragma once

class QCoreApplication;

// The ends of a run other than a close of the main window: the end of the desktop session, a stop
// signal (SIGTERM, SIGHUP, SIGINT) and the loss of the display connection. While the event loop runs,
// each of them saves what a close saves, every time it comes; a stop signal and the loss of the
// display then end the program with status 0, a session end (which may yet be cancelled) leaves it
// running. Before the event loop runs, a stop signal or the loss of the display ends the program at
// once with status 0 and writes nothing: what was not read must not be overwritten with defaults.

// First thing in the program: from here on the stop signals no longer end the process at once.
void CatchStopSignals();

// Once the application object exists and before the windows are created.
void WatchSessionEnd(QCoreApplication& application);

// The event loop; returns its status.
int RunEventLoop();
