#include "app/plateforme/interface_embarquee.h"

#include <brotli/decode.h>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

std::string_view type_contenu(std::string_view nom) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"}, {".png", "image/png"}, {".webp", "image/webp"},
        {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".wasm", "application/wasm"},
        {".json", "application/json"},
    };
    for (const auto& [extension, type] : types)
        if (nom.ends_with(extension)) return type;
    return "application/octet-stream";
}

}  // namespace

Octets decompresser_brotli(std::span<const std::byte> compresse) {
    struct Decodeur {
        BrotliDecoderState* etat = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        ~Decodeur() { BrotliDecoderDestroyInstance(etat); }
    } d;
    if (!d.etat) throw Erreur("décompression de l'interface impossible");
    Octets sortie;
    std::size_t entree_restante = compresse.size();
    const auto* entree = reinterpret_cast<const std::uint8_t*>(compresse.data());
    std::uint8_t tampon[64 * 1024];
    while (true) {
        std::size_t sortie_restante = sizeof tampon;
        std::uint8_t* curseur = tampon;
        const BrotliDecoderResult r =
            BrotliDecoderDecompressStream(d.etat, &entree_restante, &entree, &sortie_restante, &curseur, nullptr);
        sortie.insert(sortie.end(), tampon, curseur);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) return sortie;
        if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) throw Erreur("fichier de l'interface endommagé");
    }
}

ReponseSchema servir_interface(const ContexteApplication& contexte, std::string_view chemin) {
    while (chemin.starts_with('/')) chemin.remove_prefix(1);
    const std::string nom = chemin.empty() ? contexte.fenetre.contenu : std::string(chemin);
    const Ressource* fichier = trouver_ressource(contexte.interface, nom);
    if (!fichier) return {404, {}, Octets{}};
    ReponseSchema r{200, {{"Content-Type", std::string(type_contenu(nom))}}, decompresser_brotli(fichier->octets)};
    if (nom.ends_with(".html")) r.entetes.emplace_back("Content-Security-Policy", contexte.politique_page());
    return r;
}

}  // namespace tarvik::app
