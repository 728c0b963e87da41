// The program's and the tools' handle on the media engine: loads the engine
// module from the LibAV folder, then forwards every encoder operation to an
// encoder created by the module on first use, and lends the module's decoder
// and codec capabilities.
//
// Before the libraries are loaded, queueing fails with "FFmpeg libraries not
// loaded." and Decoder()/Capabilities() give nullptr. Handlers, poster and
// thread priority set before that are handed on when the encoder is created.
// Threads: like IEncoder, called from the owner's thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/api/CodecCapabilities.h"
#include "engine/api/Decoder.h"
#include "engine/api/Encoder.h"

namespace orbisk {

class EngineEncoder final : public IEncoder {
public:
    EngineEncoder();
    ~EngineEncoder() override;

    EngineEncoder(const EngineEncoder&) = delete;
    EngineEncoder& operator=(const EngineEncoder&) = delete;

    // Loads the engine from `folder` once per process; every EngineEncoder shares it.
    // False with LastError "Load library %s error(#%d): %s" when it cannot be loaded.
    bool LoadLibraries(const std::string& folder);
    bool LibrariesLoaded() const;

    // This component's own decoder, created on first use; nullptr before loading.
    IDecoder* Decoder();
    // What the loaded encoders accept; nullptr before loading.
    const ICodecCapabilities* Capabilities() const;
    // The FFmpeg library versions in use; "" before loading.
    std::string Version() const;

    void SetPoster(Poster poster) override;
    void SetOnProgress(ProgressHandler handler) override;
    void SetOnTerminate(TerminateHandler handler) override;

    int AddTask(const std::string& fileName, const TaskInput& options) override;
    int SetOutput(int taskIndex, const std::string& fileName, const TaskOutput& options) override;
    bool RemoveTask(int taskIndex) override;
    int TaskCount() const override;
    bool GetOutputOptions(int taskIndex, int outputIndex, TaskOutput& options) const override;
    bool ClearTasks() override;

    bool StartTask(int parallel) override;
    int CurrentBatch() const override;
    void Pause() override;
    void Resume() override;
    bool Paused() const override;
    void Stop(bool wait) override;

    bool Working() const override;
    std::string LastError() const override;
    void SetThreadPriority(ThreadPriority priority) override;

private:
    // The encoder, created on first use; nullptr (LastError set) before loading.
    IEncoder* Encoder();

    std::unique_ptr<IEncoder> m_encoder;
    std::unique_ptr<IDecoder> m_decoder;
    Poster m_poster;
    ProgressHandler m_onProgress;
    TerminateHandler m_onTerminate;
    ThreadPriority m_priority = ThreadPriority::Normal;
    std::string m_lastError;
};

}  // namespace orbisk
