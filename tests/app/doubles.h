// Doubles of the shell for tests of the core: a responder and an interface
// bridge that record what they receive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/commandes/appel.h"
#include "app/interface/pont.h"
#include "app/noyau/noyau.h"

namespace tarvik::app::test {

// Keeps the raw bytes of a binary answer, which the shared recorder does not show.
class RepondeurOctets final : public Repondeur {
public:
    void reussir(Resultat r) override {
        if (auto* o = std::get_if<Octets>(&r)) octets = *o;
        else json = texte_json(r);
    }
    void echouer(std::string phrase) override { erreur = std::move(phrase); }
    std::optional<Octets> octets;
    std::optional<std::string> json;
    std::optional<std::string> erreur;
};

class RepondeurEnregistreur final : public Repondeur {
public:
    void reussir(Resultat r) override {
        std::lock_guard v(mutex_);
        resultat_ = std::move(r);
        fini_ = true;
        signal_.notify_all();
    }
    void echouer(std::string phrase) override {
        std::lock_guard v(mutex_);
        erreur_ = std::move(phrase);
        fini_ = true;
        signal_.notify_all();
    }
    // Waits for the answer of an asynchronous command.
    bool attendre(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
        std::unique_lock v(mutex_);
        return signal_.wait_for(v, limite, [this] { return fini_; });
    }
    bool repondu() {
        std::lock_guard v(mutex_);
        return fini_;
    }
    // The JSON text as answered, key order included.
    std::string texte() {
        std::lock_guard v(mutex_);
        return resultat_ ? texte_json(*resultat_).value_or("<octets>") : "<pas de résultat>";
    }
    std::optional<std::string> erreur() {
        std::lock_guard v(mutex_);
        return erreur_;
    }
    // A raw-bytes answer; nothing for JSON or no answer.
    std::optional<Octets> octets() {
        std::lock_guard v(mutex_);
        if (const auto* o = resultat_ ? std::get_if<Octets>(&*resultat_) : nullptr) return *o;
        return std::nullopt;
    }
    nlohmann::json json() {
        std::lock_guard v(mutex_);
        if (!resultat_) return nlohmann::json("<pas de résultat>");
        const auto texte = texte_json(*resultat_);
        return texte ? nlohmann::json::parse(*texte) : nlohmann::json("<octets>");
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool fini_ = false;
    std::optional<Resultat> resultat_;
    std::optional<std::string> erreur_;
};

class PontEnregistreur final : public PontInterface {
public:
    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) override {
        std::lock_guard v(mutex_);
        evenements.emplace_back(std::string(evenement), nlohmann::json(charge));
        textes_evenements.push_back(charge.dump());
    }
    bool envoyer_canal(std::uint64_t canal, const nlohmann::json& message) override {
        std::lock_guard v(mutex_);
        ++envois_canal;
        switch (echec_canal) {
            case EchecCanal::aucun:
                break;
            case EchecCanal::page_partie:
                return false;
            case EchecCanal::exception:
                throw std::runtime_error("message du canal " + std::to_string(canal) + " impossible à écrire");
        }
        canaux.emplace_back(canal, message);
        return true;
    }
    // How the channel's sends fail, for tests of their callers: answering
    // false as the shell does once the page is gone, or throwing as a send
    // whose message cannot be written. A failed send records nothing.
    enum class EchecCanal { aucun, page_partie, exception };
    EchecCanal echec_canal = EchecCanal::aucun;
    std::size_t envois_canal = 0;  // sends tried, failed ones included
    std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::json>> evenements;
    std::vector<std::string> textes_evenements;  // as sent, key order included
    std::vector<std::pair<std::uint64_t, nlohmann::json>> canaux;
};

// A call with a JSON body, its responder kept for the test to read.
inline Appel appel_json(std::string nom, const nlohmann::json& arguments,
                        const std::shared_ptr<RepondeurEnregistreur>& repondeur) {
    return Appel{std::move(nom), Corps::depuis_json(arguments.dump()), {}, "main", Reponse(repondeur)};
}

inline Appel appel_octets(std::string nom, Octets corps, std::vector<std::pair<std::string, std::string>> entetes,
                          const std::shared_ptr<RepondeurEnregistreur>& repondeur) {
    return Appel{std::move(nom), Corps::depuis_octets(std::move(corps)), std::move(entetes), "main",
                 Reponse(repondeur)};
}

}  // namespace tarvik::app::test
