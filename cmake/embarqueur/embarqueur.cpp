// Writes a C++ source that holds data files as byte arrays, with a sorted
// table of their names, so that the program carries its data without
// reading anything from disk at run time.
//
// usage: tarvik_embarqueur [--brotli] [--haches] <output.cpp> <function name> <base folder> <file>...
// Each file is named by its path relative to the base folder, with "/". A
// folder given as a file stands for every file under it (a build output
// whose names are known only once it is built).
// --brotli stores every file compressed with Brotli (the reader expands it);
// --haches also writes <function>_haches(): the content-security-policy
// sources 'sha256-<Base64>' of the uncompressed .js and .mjs files, sorted.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace fs = std::filesystem;

namespace {

struct Entree {
    std::string nom;
    std::vector<unsigned char> octets;
};

std::string echapper(const std::string& texte) {
    std::string sortie;
    for (char c : texte) {
        if (c == '"' || c == '\\') sortie += '\\';
        sortie += c;
    }
    return sortie;
}

bool compresser(std::vector<unsigned char>& octets) {
    std::vector<unsigned char> sortie(BrotliEncoderMaxCompressedSize(octets.size()) + 16);
    size_t taille = sortie.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, octets.size(),
                               octets.data(), &taille, sortie.data()))
        return false;
    sortie.resize(taille);
    octets = std::move(sortie);
    return true;
}

// 'sha256-<Base64 of the digest>', as a policy source.
std::string source_hache(const std::vector<unsigned char>& octets) {
    unsigned char empreinte[SHA256_DIGEST_LENGTH];
    SHA256(octets.data(), octets.size(), empreinte);
    unsigned char b64[64] = {};
    const int n = EVP_EncodeBlock(b64, empreinte, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n)) + "'";
}

bool est_script(const std::string& nom) { return nom.ends_with(".js") || nom.ends_with(".mjs"); }

}  // namespace

int main(int argc, char** argv) {
    bool brotli = false, haches = false;
    int premier = 1;
    for (; premier < argc && std::string_view(argv[premier]).starts_with("--"); ++premier) {
        const std::string_view option = argv[premier];
        if (option == "--brotli") brotli = true;
        else if (option == "--haches") haches = true;
        else {
            std::cerr << "tarvik_embarqueur: unknown option " << option << "\n";
            return 2;
        }
    }
    if (argc - premier < 3) {
        std::cerr << "usage: tarvik_embarqueur [--brotli] [--haches] <output.cpp> <function> <base> <file>...\n";
        return 2;
    }
    const fs::path sortie = argv[premier];
    const std::string fonction = argv[premier + 1];
    const fs::path base = fs::weakly_canonical(argv[premier + 2]);

    std::vector<fs::path> chemins;
    for (int i = premier + 3; i < argc; ++i) {
        const fs::path chemin = fs::weakly_canonical(argv[i]);
        std::error_code ec;
        if (!fs::is_directory(chemin, ec)) {
            chemins.push_back(chemin);
            continue;
        }
        for (fs::recursive_directory_iterator it(chemin, ec), fin; !ec && it != fin; it.increment(ec))
            if (it->is_regular_file()) chemins.push_back(it->path());
        if (ec) {
            std::cerr << "tarvik_embarqueur: cannot list " << chemin << ": " << ec.message() << "\n";
            return 1;
        }
    }

    std::vector<Entree> entrees;
    std::vector<std::string> sources_haches;
    for (const fs::path& chemin : chemins) {
        std::ifstream flux(chemin, std::ios::binary);
        if (!flux) {
            std::cerr << "tarvik_embarqueur: cannot read " << chemin << "\n";
            return 1;
        }
        Entree e;
        e.nom = chemin.lexically_relative(base).generic_string();
        if (e.nom.empty() || e.nom.starts_with("..")) {
            std::cerr << "tarvik_embarqueur: " << chemin << " is not under " << base << "\n";
            return 1;
        }
        e.octets.assign(std::istreambuf_iterator<char>(flux), {});
        // Hashes are of the bytes the web view runs, before compression.
        if (haches && est_script(e.nom)) sources_haches.push_back(source_hache(e.octets));
        if (brotli && !compresser(e.octets)) {
            std::cerr << "tarvik_embarqueur: cannot compress " << chemin << "\n";
            return 1;
        }
        entrees.push_back(std::move(e));
    }
    // Sorted by name so that lookups can bisect.
    std::sort(entrees.begin(), entrees.end(),
              [](const Entree& a, const Entree& b) { return a.nom < b.nom; });
    std::sort(sources_haches.begin(), sources_haches.end());

    const fs::path provisoire = sortie.string() + ".provisoire";
    {
        std::ofstream out(provisoire, std::ios::binary | std::ios::trunc);
        out << "// Generated by tarvik_embarqueur: do not edit.\n"
               "#include \"moteur/commun/ressources.h\"\n\n"
               "namespace {\n";
        for (size_t i = 0; i < entrees.size(); ++i) {
            // One extra zero byte so that text files can be read as C strings.
            out << "alignas(16) const unsigned char d" << i << "[] = {";
            for (size_t j = 0; j < entrees[i].octets.size(); ++j) {
                if (j % 24 == 0) out << "\n";
                out << static_cast<unsigned>(entrees[i].octets[j]) << ",";
            }
            out << "0};\n";
        }
        out << "const tarvik::Ressource table[] = {\n";
        for (size_t i = 0; i < entrees.size(); ++i) {
            out << "  {\"" << echapper(entrees[i].nom) << "\", {reinterpret_cast<const std::byte*>(d" << i
                << "), " << entrees[i].octets.size() << "}},\n";
        }
        if (entrees.empty()) out << "  {\"\", {}},\n";
        out << "};\n}  // namespace\n\n"
               "namespace tarvik::ressources {\n"
               "std::span<const Ressource> " << fonction << "() {\n"
               "    return {table, " << entrees.size() << "};\n"
               "}\n";
        if (haches) {
            out << "std::span<const std::string_view> " << fonction << "_haches() {\n"
                   "    static const std::string_view sources[] = {";
            for (const std::string& h : sources_haches) out << "\n        \"" << h << "\",";
            if (sources_haches.empty()) out << "\"\"";
            out << "};\n    return {sources, " << sources_haches.size() << "};\n}\n";
        }
        out << "}  // namespace tarvik::ressources\n";
        if (!out) {
            std::cerr << "tarvik_embarqueur: cannot write " << provisoire << "\n";
            return 1;
        }
    }
    fs::rename(provisoire, sortie);
    return 0;
}
