// A responder that the command-line test tools wait on: it keeps the answer
// (result or sentence) of one call.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "app/commandes/appel.h"

namespace tarvik::app::outils {

class Attente final : public Repondeur {
public:
    void reussir(Resultat r) override { finir(std::move(r), std::nullopt); }
    void echouer(std::string phrase) override { finir(std::nullopt, std::move(phrase)); }
    void attendre() {
        std::unique_lock v(mutex_);
        signal_.wait(v, [this] { return fini_; });
    }
    std::optional<Resultat> resultat;
    std::optional<std::string> erreur;

private:
    void finir(std::optional<Resultat> r, std::optional<std::string> e) {
        std::lock_guard v(mutex_);
        resultat = std::move(r);
        erreur = std::move(e);
        fini_ = true;
        signal_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable signal_;
    bool fini_ = false;
};

}  // namespace tarvik::app::outils
