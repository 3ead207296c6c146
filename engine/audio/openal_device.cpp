#include "engine/audio/openal_device.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <fmt/format.h>

#include "engine/core/log.h"

namespace ks {

struct OpenAlDevice::Impl {
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint id = 0;
  };
  struct Slot {
    ALuint source = 0;   // 0 while the slot is free
    double pending = 0;  // where a source that never played will start; OpenAL reports 0 for it
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALenum mono_float = 0;  // 0 without float buffers: clips are converted to 16 bits
  ALenum stereo_float = 0;
  std::unordered_map<const AudioClip*, Buffer> buffers;
  std::vector<Slot> slots;
  std::vector<ALuint> spare_sources;
  std::vector<std::int16_t> scratch;
  double since_purge = 0.0;
  bool error_logged = false;
  bool sources_logged = false;

  ~Impl() {
    for (Slot& s : slots)
      if (s.source) spare_sources.push_back(s.source);
    for (ALuint s : spare_sources) {
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
    }
    if (!spare_sources.empty())
      alDeleteSources(static_cast<ALsizei>(spare_sources.size()), spare_sources.data());
    for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer.id);
    if (context) {
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  ALint state(ALuint source) const {
    ALint st = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    return st;
  }

  void purge_unused_buffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
      // An expired clip is held by no voice, and a voice's release detaches its buffer, so this is safe.
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.id);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }
  }
};

std::unique_ptr<OpenAlDevice> OpenAlDevice::open(Log& log, std::string_view device_name, std::string* why) {
  auto impl = std::make_unique<Impl>();
  const std::string wanted(device_name);
  impl->device = alcOpenDevice(wanted.empty() ? nullptr : wanted.c_str());
  if (!impl->device) {
    if (why)
      *why = wanted.empty() ? "no default output device" : fmt::format("no output device \"{}\"", wanted);
    return nullptr;
  }
  impl->context = alcCreateContext(impl->device, nullptr);
  if (!impl->context || alcMakeContextCurrent(impl->context) != ALC_TRUE) {
    if (why) *why = fmt::format("could not make a context (ALC error {:#x})", alcGetError(impl->device));
    return nullptr;
  }
  // We attenuate and pan ourselves, the same way on every back-end.
  alDistanceModel(AL_NONE);
  if (alIsExtensionPresent("AL_EXT_FLOAT32")) {
    impl->mono_float = alGetEnumValue("AL_FORMAT_MONO_FLOAT32");
    impl->stereo_float = alGetEnumValue("AL_FORMAT_STEREO_FLOAT32");
  }
  alGetError();
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(log, std::move(impl)));
}

OpenAlDevice::OpenAlDevice(Log& log, std::unique_ptr<Impl> impl) : AudioDevice(log), impl_(std::move(impl)) {
  const ALCchar* label = alcGetString(impl_->device, ALC_DEVICE_SPECIFIER);
  name_ = fmt::format("OpenAL: {}", label ? label : "default");
  impl_->slots.reserve(kMaxVoices);
}

OpenAlDevice::~OpenAlDevice() = default;

void OpenAlDevice::check(const char* what) {
  const ALenum err = alGetError();
  if (err == AL_NO_ERROR || impl_->error_logged) return;
  impl_->error_logged = true;  // one line is enough to find it; a flood would hide everything else
  log().error(fmt::format("Audio: OpenAL error {:#x} while {}", err, what));
}

bool OpenAlDevice::start_voice(std::uint32_t slot, const AudioClipPtr& clip, double offset) {
  Impl& im = *impl_;
  alGetError();

  // The clip's buffer: uploaded on first play, or again if an old clip at the same address is gone.
  auto it = im.buffers.find(clip.get());
  if (it != im.buffers.end() && it->second.clip.expired()) {
    alDeleteBuffers(1, &it->second.id);
    im.buffers.erase(it);
    it = im.buffers.end();
  }
  if (it == im.buffers.end()) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const bool stereo = clip->channels() == 2;
    const ALsizei rate = clip->sample_rate();
    if (clip->format() == SampleFormat::Float32 && im.mono_float != 0) {
      const auto s = clip->float_samples();
      alBufferData(buffer, stereo ? im.stereo_float : im.mono_float, s.data(),
                   static_cast<ALsizei>(s.size_bytes()), rate);
    } else if (clip->format() == SampleFormat::Float32) {
      const auto s = clip->float_samples();
      im.scratch.resize(s.size());
      for (std::size_t i = 0; i < s.size(); ++i)
        im.scratch[i] = static_cast<std::int16_t>(std::lround(s[i] * 32767.0f));
      alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, im.scratch.data(),
                   static_cast<ALsizei>(im.scratch.size() * sizeof(std::int16_t)), rate);
      im.scratch = {};
    } else {
      const auto s = clip->int16_samples();
      alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                   static_cast<ALsizei>(s.size_bytes()), rate);
    }
    if (const ALenum err = alGetError(); err != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      log().error(fmt::format("Audio: could not upload clip \"{}\" (OpenAL error {:#x})", clip->name(), err));
      return false;
    }
    it = im.buffers.emplace(clip.get(), Impl::Buffer{clip, buffer}).first;
  }

  ALuint source = 0;
  if (!im.spare_sources.empty()) {
    source = im.spare_sources.back();
    im.spare_sources.pop_back();
  } else {
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      if (!im.sources_logged) {
        im.sources_logged = true;
        log().error("Audio: OpenAL has no more sources; sounds over its limit are dropped");
      }
      return false;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  }
  alSourcei(source, AL_BUFFER, static_cast<ALint>(it->second.id));
  if (offset > 0.0) alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
  if (slot >= im.slots.size()) im.slots.resize(slot + 1);
  im.slots[slot] = Impl::Slot{source, offset};
  check("starting a voice");
  return true;
}

void OpenAlDevice::set_running(std::uint32_t slot, bool running) {
  const ALuint source = impl_->slots[slot].source;
  const ALint st = impl_->state(source);
  // A stopped source has reached its end: playing it again would restart it. advance() reaps it instead.
  if (st == AL_STOPPED) return;
  if (running)
    alSourcePlay(source);
  else if (st == AL_PLAYING)
    alSourcePause(source);
  check(running ? "resuming a voice" : "pausing a voice");
}

void OpenAlDevice::apply_params(std::uint32_t slot, const VoiceParams& params) {
  const ALuint source = impl_->slots[slot].source;
  alSourcef(source, AL_GAIN, params.volume);
  alSourcef(source, AL_PITCH, params.pitch);
  alSourcei(source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
  // A point on the unit circle in front of the listener pans a mono source; stereo clips play as they are.
  alSource3f(source, AL_POSITION, params.pan, 0.0f, -std::sqrt(1.0f - params.pan * params.pan));
  check("setting voice parameters");
}

void OpenAlDevice::release_voice(std::uint32_t slot) {
  Impl::Slot& s = impl_->slots[slot];
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  alSourceRewind(s.source);  // back to initial, or the next voice on this source would read as ended
  check("stopping a voice");
  impl_->spare_sources.push_back(s.source);
  s = Impl::Slot{};
}

double OpenAlDevice::voice_time(std::uint32_t slot) const {
  const Impl::Slot& s = impl_->slots[slot];
  if (impl_->state(s.source) == AL_INITIAL) return s.pending;
  ALfloat seconds = 0.0f;
  alGetSourcef(s.source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenAlDevice::seek_voice(std::uint32_t slot, double seconds) {
  Impl::Slot& s = impl_->slots[slot];
  alSourcef(s.source, AL_SEC_OFFSET, static_cast<ALfloat>(seconds));
  s.pending = seconds;
  check("seeking a voice");
}

void OpenAlDevice::advance(double dt, std::vector<std::uint32_t>& ended) {
  Impl& im = *impl_;
  // Paused and held sources never read as stopped, so a stopped one has played to its end.
  for (std::uint32_t slot = 0; slot < im.slots.size(); ++slot)
    if (im.slots[slot].source && im.state(im.slots[slot].source) == AL_STOPPED) ended.push_back(slot);
  im.since_purge += dt;
  if (im.since_purge > 5.0) {
    im.since_purge = 0.0;
    im.purge_unused_buffers();
  }
}

}  // namespace ks
