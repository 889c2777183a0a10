#pragma once
// A batch run stopped by SIGTERM, SIGINT or SIGHUP (a script's kill, Ctrl+C, a closed terminal) says so on standard
// error and on the console text and then ends by that signal, as a script expects of a stopped program. A session
// being saved at that moment is finished first, so that a stop never leaves a half-written session behind; the
// temporary files of the writes under way (an excerpt, a table, a report) are removed, so that only whole files stay.

namespace Quorvel {

// Installs the handlers, and makes a console that a script stopped reading (a closed pipe) no reason to end;
// called once at the start of a hidden run.
void InstallBatchStop();

// Lives while the session is saved: a stop meanwhile waits, and takes effect the moment it goes; from then on a stop
// says whether the session was saved.
class CBatchStopDeferred {
public:
    CBatchStopDeferred();
    ~CBatchStopDeferred();
    CBatchStopDeferred(const CBatchStopDeferred&) = delete;
    CBatchStopDeferred& operator=(const CBatchStopDeferred&) = delete;
    void SetSaved(bool saved) { m_bSaved = saved; }

private:
    bool m_bSaved = false;
};

} // namespace Quorvel
