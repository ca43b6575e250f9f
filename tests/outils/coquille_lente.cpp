// The desktop shell alone, with the real interface and a setup hook that
// sleeps the milliseconds given; the page's first command ends it. Its
// start-up log (TARVIK_JOURNAL_DEMARRAGE) says when the hook ended and when
// the page committed.
//
//   coquille-lente <ms>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/demarrage/application.h"
#include "app/plateforme/coquille.h"
#include "app/plateforme/contexte.h"

using namespace tarvik::app;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: coquille-lente <ms>\n");
        return 2;
    }
    const auto attente = std::chrono::milliseconds(std::atoi(argv[1]));
    auto coquille = creer_coquille("cle-essai");
    coquille->definir_preparation([attente] { std::this_thread::sleep_for(attente); });
    coquille->definir_commandes([c = std::weak_ptr<Coquille>(coquille)](AppelPoste&& poste) {
        poste.appel.reponse.echouer("fin de l'essai");
        if (auto s = c.lock()) s->quitter(0);
    });
    std::shared_ptr<ContexteApplication> contexte;
    executer_sur_grande_pile([&] { contexte = std::make_shared<ContexteApplication>(construire_contexte_application()); });
    coquille->construire(contexte);
    char* seul[] = {argv[0], nullptr};
    return coquille->executer(1, seul, nullptr);
}
