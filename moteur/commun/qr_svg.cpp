#include "moteur/commun/qr_svg.h"

#include "moteur/commun/erreur.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace tarvik {

namespace {

constexpr int marge_modules = 4;
constexpr int largeur_min_px = 240;

}  // namespace

std::string qr_svg(std::string_view texte) {
    // Version 0 asks for the smallest that holds the text. Runs of digits
    // or capitals take the denser modes, the rest 8-bit with its case kept,
    // so the symbol is the smallest the generator can make; a text holding
    // a NUL byte cannot be passed as a C string and goes all in 8-bit.
    const std::string c_texte(texte);
    QRcode* brut = c_texte.find('\0') == std::string::npos
                       ? QRcode_encodeString(c_texte.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)
                       : QRcode_encodeData(static_cast<int>(texte.size()),
                                           reinterpret_cast<const unsigned char*>(texte.data()), 0, QR_ECLEVEL_M);
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(brut, &QRcode_free);
    if (!qr) throw Erreur("Code QR impossible : texte de " + std::to_string(texte.size()) + " octets trop long.");
    const int cote = qr->width + 2 * marge_modules;
    const int pixel = (largeur_min_px + cote - 1) / cote;
    const std::string largeur = std::to_string(cote * pixel);
    std::string chemin;
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width;) {
            // Runs of dark modules on a row, one rectangle each.
            if (!(qr->data[y * qr->width + x] & 1)) {
                ++x;
                continue;
            }
            int fin = x;
            while (fin < qr->width && (qr->data[y * qr->width + fin] & 1)) ++fin;
            chemin += "M" + std::to_string((x + marge_modules) * pixel) + " " +
                      std::to_string((y + marge_modules) * pixel) + "h" + std::to_string((fin - x) * pixel) + "v" +
                      std::to_string(pixel) + "h-" + std::to_string((fin - x) * pixel) + "z";
            x = fin;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + largeur +
           "\" height=\"" + largeur + "\" viewBox=\"0 0 " + largeur + " " + largeur + "\"><rect width=\"" + largeur +
           "\" height=\"" + largeur + "\" fill=\"#ffffff\"/><path fill=\"#000000\" d=\"" + chemin + "\"/></svg>";
}

}  // namespace tarvik
