// Who may post which command. The program's own commands are accepted from
// the program's own interface only; every other page (the encyclopaedia
// and map pages served by the program's schemes included, since they carry
// third-party content) is refused. Plugin commands must also be granted to
// the posting window in the permission table.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::app {

// Address prefix of the embedded interface's pages.
inline constexpr std::string_view adresse_interface = "interface://app/";

struct Origine {
    bool locale = false;
    std::string adresse;  // the page's address
};

// Local exactly for a page of the embedded interface.
Origine origine_de_page(std::string_view adresse);

struct Octroi {
    bool local = true;                      // granted to local pages only
    std::vector<std::string> fenetres;      // window-label glob patterns
};

class AutoriteCommandes {
public:
    // The table the program is built with: every command of the plugins
    // bluetooth, systeme, terrain and versions and the event commands,
    // for the window "main", local pages only.
    static const AutoriteCommandes& du_programme();

    // The grants that let this window and origin post `cle`, or nothing.
    std::optional<std::vector<const Octroi*>> verifier_acces_commande(std::string_view cle, std::string_view fenetre,
                                                                       std::string_view vue,
                                                                       const Origine& origine) const;

    void autoriser(std::string cle, Octroi octroi) { autorisees_[std::move(cle)].push_back(std::move(octroi)); }
    void refuser(std::string cle, Octroi octroi) { refusees_[std::move(cle)].push_back(std::move(octroi)); }

private:
    std::map<std::string, std::vector<Octroi>, std::less<>> autorisees_;
    std::map<std::string, std::vector<Octroi>, std::less<>> refusees_;
};

}  // namespace tarvik::app
