/*
 * Loads the engine module on request and forwards each queue operation to an encoder that the
 * module creates on the first call that needs one. The poster, handlers and thread priority are
 * kept in members, so values set before the encoder exists reach it when Encoder() creates it, and
 * values set later go to both. Queries never create the encoder: until it exists they answer 0
 * tasks, batch 0, not working and not paused. The decoder is created on its own, by the first
 * Decoder() call after loading.
 */
#include "engine/api/EngineEncoder.h"

#include "engine/api/EngineLibrary.h"

namespace orbisk {

namespace {
// Reported whenever no encoder could be made, whether the module is not loaded or its
// CreateEncoder gave nothing.
constexpr const char* kNotLoaded = "FFmpeg libraries not loaded.";
}

EngineEncoder::EngineEncoder() = default;

// The encoder goes first: it stops and joins its workers, which may still be
// handing events to the poster this object holds.
EngineEncoder::~EngineEncoder() {
    m_encoder.reset();
    m_decoder.reset();
}

bool EngineEncoder::LoadLibraries(const std::string& folder) {
    std::string error;
    // Once the process has the module this succeeds at once, without looking at the folder, and
    // leaves m_lastError as it was.
    if (EngineLibrary::Load(folder, error)) return true;
    m_lastError = error;
    return false;
}

bool EngineEncoder::LibrariesLoaded() const { return EngineLibrary::Loaded(); }

IDecoder* EngineEncoder::Decoder() {
    // Before loading this gives nullptr without setting m_lastError, unlike Encoder().
    if (!m_decoder) {
        IEngineModule* module = EngineLibrary::Module();
        if (!module) return nullptr;
        m_decoder = module->CreateDecoder();
    }
    return m_decoder.get();
}

const ICodecCapabilities* EngineEncoder::Capabilities() const {
    IEngineModule* module = EngineLibrary::Module();
    return module ? &module->Capabilities() : nullptr;
}

std::string EngineEncoder::Version() const {
    IEngineModule* module = EngineLibrary::Module();
    return module ? module->Version() : std::string();
}

IEncoder* EngineEncoder::Encoder() {
    if (m_encoder) return m_encoder.get();
    // A failed attempt caches nothing, so the next call tries again, for example after
    // LoadLibraries has succeeded.
    IEngineModule* module = EngineLibrary::Module();
    if (module) m_encoder = module->CreateEncoder();
    if (!m_encoder) {
        m_lastError = kNotLoaded;
        return nullptr;
    }
    // Handing over the stored settings here is what lets the owner set the poster and handlers
    // before the libraries are loaded.
    m_encoder->SetPoster(m_poster);
    m_encoder->SetOnProgress(m_onProgress);
    m_encoder->SetOnTerminate(m_onTerminate);
    m_encoder->SetThreadPriority(m_priority);
    return m_encoder.get();
}

void EngineEncoder::SetPoster(Poster poster) {
    // The copy is kept for an encoder not made yet; the argument itself is moved into the live
    // one.
    m_poster = poster;
    if (m_encoder) m_encoder->SetPoster(std::move(poster));
}

void EngineEncoder::SetOnProgress(ProgressHandler handler) {
    m_onProgress = handler;
    if (m_encoder) m_encoder->SetOnProgress(std::move(handler));
}

void EngineEncoder::SetOnTerminate(TerminateHandler handler) {
    m_onTerminate = handler;
    if (m_encoder) m_encoder->SetOnTerminate(std::move(handler));
}

void EngineEncoder::SetThreadPriority(ThreadPriority priority) {
    m_priority = priority;
    if (m_encoder) m_encoder->SetThreadPriority(priority);
}

int EngineEncoder::AddTask(const std::string& fileName, const TaskInput& options) {
    IEncoder* encoder = Encoder();
    return encoder ? encoder->AddTask(fileName, options) : -1;
}

int EngineEncoder::SetOutput(int taskIndex, const std::string& fileName, const TaskOutput& options) {
    IEncoder* encoder = Encoder();
    return encoder ? encoder->SetOutput(taskIndex, fileName, options) : -1;
}

bool EngineEncoder::RemoveTask(int taskIndex) {
    IEncoder* encoder = Encoder();
    return encoder && encoder->RemoveTask(taskIndex);
}

int EngineEncoder::TaskCount() const { return m_encoder ? m_encoder->TaskCount() : 0; }

bool EngineEncoder::GetOutputOptions(int taskIndex, int outputIndex, TaskOutput& options) const {
    if (m_encoder) return m_encoder->GetOutputOptions(taskIndex, outputIndex, options);
    // Without an encoder the caller's record is reset to defaults, so it never keeps values from
    // an earlier call.
    options = TaskOutput{};
    return false;
}

bool EngineEncoder::ClearTasks() {
    // The wrapper's own error is emptied even if the encoder refuses. With no encoder there are no
    // tasks to release, so the call succeeds.
    m_lastError.clear();
    return m_encoder ? m_encoder->ClearTasks() : true;
}

bool EngineEncoder::StartTask(int parallel) {
    IEncoder* encoder = Encoder();
    return encoder && encoder->StartTask(parallel);
}

int EngineEncoder::CurrentBatch() const { return m_encoder ? m_encoder->CurrentBatch() : 0; }

void EngineEncoder::Pause() {
    if (m_encoder) m_encoder->Pause();
}

void EngineEncoder::Resume() {
    if (m_encoder) m_encoder->Resume();
}

bool EngineEncoder::Paused() const { return m_encoder && m_encoder->Paused(); }

void EngineEncoder::Stop(bool wait) {
    if (m_encoder) m_encoder->Stop(wait);
}

bool EngineEncoder::Working() const { return m_encoder && m_encoder->Working(); }

std::string EngineEncoder::LastError() const {
    // Once the encoder exists the libraries are loaded for good, so only its
    // failures remain to be told.
    return m_encoder ? m_encoder->LastError() : m_lastError;
}

}  // namespace orbisk
