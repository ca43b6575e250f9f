// What the transfer benchmarks share: their one large file of random bytes
// (TARVIK_BANC_TRANSFERT_OCTETS, 1 GiB by default) in a temporary folder of
// its own, removed with it; a server manager offering that file to anyone;
// and a shell command's exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "radio/reseau/transfert.h"

namespace tarvik::bancs {

inline std::uint64_t taille_banc_transfert() {
    const char* v = std::getenv("TARVIK_BANC_TRANSFERT_OCTETS");
    return v ? std::strtoull(v, nullptr, 10) : 1ULL << 30;
}

struct FichierBanc {
    std::filesystem::path dossier, chemin;
    FichierBanc(std::string_view prefixe, std::string_view nom, std::uint64_t graine) {
        std::string modele = (std::filesystem::temp_directory_path() / (std::string(prefixe) + "XXXXXX")).string();
        if (!::mkdtemp(modele.data())) std::abort();
        dossier = modele;
        chemin = dossier / nom;
        std::mt19937_64 alea(graine);
        std::vector<std::uint64_t> bloc(1 << 17);  // 1 MiB
        std::ofstream f(chemin, std::ios::binary);
        const std::uint64_t taille = taille_banc_transfert();
        for (std::uint64_t fait = 0; fait < taille; fait += bloc.size() * 8) {
            for (auto& v : bloc) v = alea();
            f.write(reinterpret_cast<const char*>(bloc.data()),
                    static_cast<std::streamsize>(std::min<std::uint64_t>(bloc.size() * 8, taille - fait)));
        }
    }
    FichierBanc(const FichierBanc&) = delete;
    FichierBanc& operator=(const FichierBanc&) = delete;
    ~FichierBanc() {
        std::error_code ec;
        std::filesystem::remove_all(dossier, ec);
    }
};

// Serves `chemin` for every request, to every terminal.
class GestionnaireFichierBanc : public radio::reseau::GestionnaireTransfert {
public:
    explicit GestionnaireFichierBanc(std::filesystem::path chemin) : chemin_(std::move(chemin)) {}
    bool accepter_terminal(const radio::reseau::AdresseSocket&, std::uint32_t) override { return true; }
    std::vector<radio::reseau::Offre> offres_pour(std::uint32_t) override { return {}; }
    radio::reseau::FichierOffert chemin_offert(std::uint32_t, std::string_view, std::string_view, std::uint64_t) override {
        return {chemin_, cle};
    }
    bool progression(std::uint32_t, std::string_view, std::string_view, std::uint64_t, std::uint64_t) override {
        return true;
    }
    // Set: the file is in the encrypted-file format under this folder key.
    std::optional<Cle32> cle;

private:
    std::filesystem::path chemin_;
};

inline int lancer(const std::string& commande) {
    const int statut = std::system(commande.c_str());
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

}  // namespace tarvik::bancs
