// The channels of one listening session: the unbounded chunk channel from
// the audio callback to the capture thread, and the transcription queue,
// bounded, from the capture thread to the worker. Each end is shared: the
// sender closes its side when it is done, the receiver drains what is left.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvik::app {

// One transmission waiting for its transcription: 16 kHz mono samples.
struct EmissionEnAttente {
    std::uint64_t debut_ms = 0;
    std::vector<float> echantillons;
};

enum class Reception { recu, delai, ferme };

template <class T>
class FileMessages {
public:
    explicit FileMessages(std::size_t places = 0) : places_(places) {}  // 0: unbounded
    // False, and `v` left alone, when the channel is full or closed.
    bool offrir(T& v) {
        std::lock_guard g(mutex_);
        if (ferme_ || (places_ && file_.size() >= places_)) return false;
        file_.push_back(std::move(v));
        signal_.notify_one();
        return true;
    }
    // The next value; `delai` passed with nothing, or closed and empty.
    Reception recevoir(std::chrono::milliseconds delai, T& sortie) {
        std::unique_lock g(mutex_);
        if (!signal_.wait_for(g, delai, [this] { return !file_.empty() || ferme_; })) return Reception::delai;
        if (file_.empty()) return Reception::ferme;
        sortie = std::move(file_.front());
        file_.pop_front();
        return Reception::recu;
    }
    void fermer() {
        std::lock_guard g(mutex_);
        ferme_ = true;
        signal_.notify_all();
    }
    std::size_t taille() {
        std::lock_guard g(mutex_);
        return file_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<T> file_;
    std::size_t places_;
    bool ferme_ = false;
};

inline constexpr std::size_t places_file_emissions = 16;

using FileEmissions = FileMessages<EmissionEnAttente>;
using CanalMorceaux = FileMessages<std::vector<float>>;

}  // namespace tarvik::app
