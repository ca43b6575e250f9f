#include "tests/kit/kit.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "moteur/commun/erreur.h"
#include "tests/kit/chemins.h"

namespace tarvik::test {

namespace {

// The scripts the tests start (scripts/, tests/**/*.sh) run Python through
// TARVIK_PYTHON, so that they take the interpreter the build found.
const bool python_exporte = ::setenv("TARVIK_PYTHON", programme_python().c_str(), 1) == 0;

}  // namespace

DossierTemporaire::DossierTemporaire() {
    std::string modele = (fs::temp_directory_path() / "tarvik-test-XXXXXX").string();
    if (!::mkdtemp(modele.data())) throw std::runtime_error("mkdtemp failed");
    chemin_ = modele;
}

DossierTemporaire::~DossierTemporaire() {
    std::error_code ec;
    // Tests may leave folders without write permission behind.
    fs::permissions(chemin_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(chemin_, ec);
}

fs::path DossierTemporaire::ecrire(std::string_view relatif, std::string_view contenu) const {
    const fs::path p = chemin_ / relatif;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << contenu;
    return p;
}

VariableTemporaire::VariableTemporaire(std::string nom, std::optional<std::string> valeur) : nom_(std::move(nom)) {
    if (const char* v = std::getenv(nom_.c_str())) ancienne_ = v;
    if (valeur) ::setenv(nom_.c_str(), valeur->c_str(), 1);
    else ::unsetenv(nom_.c_str());
}

VariableTemporaire::~VariableTemporaire() {
    if (ancienne_) ::setenv(nom_.c_str(), ancienne_->c_str(), 1);
    else ::unsetenv(nom_.c_str());
}

std::string lire_texte(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), {}};
}

std::optional<int> dans_un_enfant(const std::function<int()>& corps, std::chrono::milliseconds delai) {
    const pid_t enfant = ::fork();
    if (enfant < 0) throw std::runtime_error("fork failed");
    if (enfant == 0) {
        int code = 125;
        try {
            code = corps();
        } catch (...) {
        }
        ::_exit(code);
    }
    const auto fin = std::chrono::steady_clock::now() + delai;
    int statut = 0;
    while (::waitpid(enfant, &statut, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= fin) {
            ::kill(enfant, SIGKILL);
            ::waitpid(enfant, &statut, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

void creer_fifo(const fs::path& chemin) {
    if (::mkfifo(chemin.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + chemin.string());
}

std::string message_de(const std::function<void()>& action) {
    try {
        action();
    } catch (const Erreur& e) {
        return e.what();
    }
    return sans_erreur;
}

std::string repete(std::string_view motif, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += motif;
    return s;
}

}  // namespace tarvik::test
