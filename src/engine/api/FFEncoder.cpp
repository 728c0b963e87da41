/*
 * Exposes the engine module through the encoder interface: it loads the module on request and
 * creates the module's encoder lazily, on the first call that queues or starts work. Settings made
 * beforehand (poster, progress and terminate handlers, thread priority) are stored here and
 * applied when the encoder is created, then kept in step by each setter. Read-only calls answer
 * with empty defaults until the encoder exists. The decoder is made separately, on the first
 * Decoder() call once the module is loaded.
 */
#include "engine/api/FFEncoder.h"

#include "engine/api/EngineLibrary.h"

namespace orbisk {

namespace {
// Set when Encoder() cannot obtain an encoder, either because the module is not loaded or because
// the module returned none.
constexpr const char* kNotLoaded = "FFmpeg libraries not loaded.";
}

TFFEncoder::TFFEncoder() = default;

// The encoder goes first: it stops and joins its workers, which may still be
// handing events to the poster this object holds.
TFFEncoder::~TFFEncoder() {
    m_encoder.reset();
    m_decoder.reset();
}

bool TFFEncoder::LoadLibraries(const std::string& folder) {
    std::string error;
    // When the module is already loaded for the process, this returns true straight away and the
    // folder is not used.
    if (EngineLibrary::Load(folder, error)) return true;
    m_lastError = error;
    return false;
}

bool TFFEncoder::LibrariesLoaded() const { return EngineLibrary::Loaded(); }

IDecoder* TFFEncoder::Decoder() {
    // Gives nullptr while the module is absent and leaves LastError untouched, unlike Encoder().
    if (!m_decoder) {
        IEngineModule* module = EngineLibrary::Module();
        if (!module) return nullptr;
        m_decoder = module->CreateDecoder();
    }
    return m_decoder.get();
}

const ICodecCapabilities* TFFEncoder::Capabilities() const {
    IEngineModule* module = EngineLibrary::Module();
    return module ? &module->Capabilities() : nullptr;
}

std::string TFFEncoder::Version() const {
    IEngineModule* module = EngineLibrary::Module();
    return module ? module->Version() : std::string();
}

IEncoder* TFFEncoder::Encoder() {
    if (m_encoder) return m_encoder.get();
    // Nothing is cached on failure, so a later call can still succeed once the libraries load.
    IEngineModule* module = EngineLibrary::Module();
    if (module) m_encoder = module->CreateEncoder();
    if (!m_encoder) {
        m_lastError = kNotLoaded;
        return nullptr;
    }
    // The stored settings are applied before the pointer is returned, so the first task already
    // reports through the owner's poster and handlers.
    m_encoder->SetPoster(m_poster);
    m_encoder->SetOnProgress(m_onProgress);
    m_encoder->SetOnTerminate(m_onTerminate);
    m_encoder->SetThreadPriority(m_priority);
    return m_encoder.get();
}

void TFFEncoder::SetPoster(Poster poster) {
    // The member keeps its own copy for an encoder created later, while the argument is moved into
    // the current one.
    m_poster = poster;
    if (m_encoder) m_encoder->SetPoster(std::move(poster));
}

void TFFEncoder::SetOnProgress(ProgressHandler handler) {
    m_onProgress = handler;
    if (m_encoder) m_encoder->SetOnProgress(std::move(handler));
}

void TFFEncoder::SetOnTerminate(TerminateHandler handler) {
    m_onTerminate = handler;
    if (m_encoder) m_encoder->SetOnTerminate(std::move(handler));
}

void TFFEncoder::SetThreadPriority(TThreadPriority priority) {
    m_priority = priority;
    if (m_encoder) m_encoder->SetThreadPriority(priority);
}

int TFFEncoder::AddTask(const std::string& fileName, const TInputOptions& options) {
    IEncoder* encoder = Encoder();
    return encoder ? encoder->AddTask(fileName, options) : -1;
}

int TFFEncoder::SetOutput(int taskIndex, const std::string& fileName, const TOutputOptions& options) {
    IEncoder* encoder = Encoder();
    return encoder ? encoder->SetOutput(taskIndex, fileName, options) : -1;
}

bool TFFEncoder::RemoveTask(int taskIndex) {
    IEncoder* encoder = Encoder();
    return encoder && encoder->RemoveTask(taskIndex);
}

int TFFEncoder::TaskCount() const { return m_encoder ? m_encoder->TaskCount() : 0; }

bool TFFEncoder::GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const {
    if (m_encoder) return m_encoder->GetOutputOptions(taskIndex, outputIndex, options);
    // Without an encoder the output record is emptied, so the caller never reads stale values.
    options = TOutputOptions{};
    return false;
}

bool TFFEncoder::ClearTasks() {
    // The local error is cleared whatever the encoder answers. With no encoder nothing is queued,
    // so the call reports success.
    m_lastError.clear();
    return m_encoder ? m_encoder->ClearTasks() : true;
}

bool TFFEncoder::StartTask(int parallel) {
    IEncoder* encoder = Encoder();
    return encoder && encoder->StartTask(parallel);
}

int TFFEncoder::CurrentBatch() const { return m_encoder ? m_encoder->CurrentBatch() : 0; }

void TFFEncoder::Pause() {
    if (m_encoder) m_encoder->Pause();
}

void TFFEncoder::Resume() {
    if (m_encoder) m_encoder->Resume();
}

bool TFFEncoder::Paused() const { return m_encoder && m_encoder->Paused(); }

void TFFEncoder::Stop(bool wait) {
    if (m_encoder) m_encoder->Stop(wait);
}

bool TFFEncoder::Working() const { return m_encoder && m_encoder->Working(); }

std::string TFFEncoder::LastError() const {
    // Once the encoder exists the libraries are loaded for good, so only its
    // failures remain to be told.
    return m_encoder ? m_encoder->LastError() : m_lastError;
}

}  // namespace orbisk
