// The batch encoder: a queue of transcoding tasks run on worker threads.
//
// Ownership: the owner creates one IEncoder (through IEngineModule or EngineEncoder)
// and destroys it; destroying it stops running tasks and waits for their threads.
//
// Threads: every method is called from the owner's thread only. No method throws.
//
// Events: a Poster is required (StartTask refuses to start without one). Events
// are raised on worker threads (and by Stop on the owner's thread) and handed to
// the poster, which must queue the call and return at once: it must not block,
// must not run the call itself and must not call back into the encoder. The
// engine holds none of its locks while it calls the poster, and calls it from one
// thread at a time, in the order the events arose. Each call holds copies only
// (the handler and the record), never the encoder, so it may run after the encoder
// is gone; the handlers' own targets are another matter: when the owner may be
// destroyed while calls are still queued, the poster must drop them (the window
// posts with a context object, so Qt discards them with it). The poster is called
// until the encoder's destructor has returned; events not yet handed over then
// are dropped. Each event names the batch (StartTask) it belongs to, so a late
// event of an earlier batch can be told from the current one's.
//
// Failures: methods that can fail return a negative number or false and set
// LastError() to a text meant for the user. Refusals while Working() leave
// "Cannot <Operation> while working." in LastError.
#pragma once

#include <functional>
#include <string>

#include "engine/api/EngineTypes.h"

namespace orbisk {

class IEncoder {
public:
    using ProgressHandler = std::function<void(const ProgressInfo&)>;
    using TerminateHandler = std::function<void(const TerminateInfo&)>;

    virtual ~IEncoder() = default;

    // Events. Set before StartTask; an event whose handler is not set is dropped.
    virtual void SetPoster(Poster poster) = 0;
    virtual void SetOnProgress(ProgressHandler handler) = 0;
    virtual void SetOnTerminate(TerminateHandler handler) = 0;

    // Queues a source. Returns the new task's index (0 or more), or -1 when the
    // source cannot be opened with those options (LastError says why).
    virtual int AddTask(const std::string& fileName, const TaskInput& options) = 0;

    // Sets the output of a queued task. 0 or more on success, negative when the
    // output cannot be set up (unknown option, encoder or format; LastError names it).
    // With options.TakeNextFreeNumber a name found taken when the task creates
    // its file moves on to the next number of its series; the events name the
    // file written (ProgressInfo::FileName, TerminateInfo::FileName).
    // An unknown task gives -1 and "The task #%d had been released.".
    virtual int SetOutput(int taskIndex, const std::string& fileName, const TaskOutput& options) = 0;

    // Releases a task; the tasks behind it move down one index.
    virtual bool RemoveTask(int taskIndex) = 0;
    virtual int TaskCount() const = 0;

    // A copy of what SetOutput stored; empty values and false for an unknown task.
    virtual bool GetOutputOptions(int taskIndex, int outputIndex, TaskOutput& options) const = 0;

    // Releases all tasks, empties LastError and leaves the Working state.
    // Refused while Working unless every task has already ended.
    virtual bool ClearTasks() = 0;

    // Starts up to `parallel` queued tasks at once, further ones in queue order as
    // earlier ones end. Sets Working until ClearTasks. Begins a new batch: every
    // event of this run carries CurrentBatch() as it is when this returns.
    // Refused without a poster ("Cannot StartTask without an event poster.").
    virtual bool StartTask(int parallel) = 0;
    // The number of the batch the last successful StartTask began; 0 before the first.
    virtual int CurrentBatch() const = 0;

    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool Paused() const = 0;

    // No further task starts; running tasks are told to stop, waiting ones end at
    // once; each gets its terminate event (Completed false), then the -1 event.
    // With wait false it returns at once.
    virtual void Stop(bool wait) = 0;

    virtual bool Working() const = 0;
    virtual std::string LastError() const = 0;
    virtual void SetThreadPriority(ThreadPriority priority) = 0;
};

}  // namespace orbisk
