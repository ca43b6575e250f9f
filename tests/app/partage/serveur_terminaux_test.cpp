// The household's transfer server over the sharing state: its listener
// follows the station and the key, refuses what it must, serves the
// offers to the terminals it sees, and starts one waiting download.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "tests/app/partage/serveur_essai.h"
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/reseau/espace_reseau.h"

namespace tarvik::app {
namespace {

using namespace essai;
using rr::GenreOffre;

// The node number the requester puts in its hello unless a test passes another. It differs from
// 0x1a, the default node of the device's own station. Being a node of the group is not enough to
// be served: a test first lists it with voir_terminal, then runs a turn so that the server reads
// the station again.
constexpr std::uint32_t terminal = 0x26;

// Waits up to 5 s for `condition`.
bool attendre(const std::function<bool()>& condition) {
    // Tested before each sleep, so a condition already true costs no wait; 500 sleeps of 10 ms
    // make the 5 s.
    for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Evaluated again after the loop, which means at least twice on success: a condition must give
    // the same answer when repeated and change nothing.
    return condition();
}

// The address comes from the station's port, so a.station must hold a value here, even when the
// test expects the connection to fail.
rr::SessionTransfert ouvrir(Appareil& a, std::uint32_t noeud = terminal, const Octets& cle = cle_essai()) {
    return rr::ouvrir_session_transfert(a.adresse(), cle, noeud);
}

TEST(ServeurTerminaux, TheListenerFollowsTheStationAndTheGroupKey) {
    Appareil a;
    // Kept because the constructor picked a free port for this station: putting the same value
    // back later gives the listener and adresse() the same port again.
    const auto station = a.station;

    // No link in service: no listener, nothing polled.
    a.station.reset();
    a.tour();
    EXPECT_EQ(a.ecouteur(), nullptr);
    EXPECT_TRUE(a.etat->catalogues.empty());

    // In service with a key: the link's address, its UDP port + 1.
    a.station = station;
    a.tour();
    ASSERT_NE(a.ecouteur(), nullptr) << a.erreur().value_or("");
    // The constructor stores the free port minus one as the link's UDP port: with 40001 free,
    // wifi.port is 40000 and the listener must be on 40001.
    EXPECT_EQ(a.ecouteur()->ecoute.adresse().texte(), a.adresse().texte());
    EXPECT_TRUE(a.etat->en_service);
    EXPECT_EQ(a.erreur(), std::nullopt);
    EXPECT_EQ(ouvrir(a).noeud_serveur, 0x1au);

    // A new private channel: the old listener closes and the new one opens in the same turn.
    const auto premier = a.ecouteur();
    a.cle = cle_essai(0x10);
    a.tour();
    ASSERT_NE(a.ecouteur(), nullptr) << a.erreur().value_or("");
    // `premier` still owns the old listener, so its memory cannot be reused and two different
    // pointers do mean two listeners.
    EXPECT_NE(a.ecouteur(), premier);
    EXPECT_TRUE(premier->contexte->arret->load());
    EXPECT_EQ(ouvrir(a, terminal, cle_essai(0x10)).noeud_serveur, 0x1au);
    // ouvrir's default key is the former one, starting at 0xA0: on the same port, a requester that
    // kept it is now turned away.
    EXPECT_EQ(echec([&] { ouvrir(a); }), a.adresse().texte() + " n'est pas un terminal du groupe.");

    // The same configuration keeps the listener; no key, or the link gone, closes it.
    const auto second = a.ecouteur();
    a.tour();
    // The same pointer means the socket was never closed and reopened, which would have cut the
    // sessions in progress.
    EXPECT_EQ(a.ecouteur(), second);
    a.cle.reset();
    a.tour();
    EXPECT_EQ(a.ecouteur(), nullptr);
    EXPECT_FALSE(a.etat->en_service);
    // This failure comes from the TCP connection itself, not from the hello as above: nothing
    // listens on the port any more, even for the right key.
    EXPECT_NE(echec([&] { ouvrir(a, terminal, cle_essai(0x10)); }).find("connexion à "), std::string::npos);
}

TEST(ServeurTerminaux, AFailedStartKeepsItsSentenceAndIsTriedAgainThirtySecondsLater) {
    if (!rr::essai::dans_espace_reseau()) return;
    // The program's own port, taken by another listener.
    Appareil a(0x1a, rr::port_transferts);
    // Built once for all the turns: its functions read a.cle and a.station at each call, so the
    // key changed further down is seen without new sources.
    const SourcesServeur sources = a.sources("0.0.0.0");
    // In an optional so that reset() can close the socket and free the port in the middle of the
    // test.
    std::optional<rr::Socket> autre(rr::ouvrir_ecoute_tcp(*rr::AdresseSocket::lire("0.0.0.0:48869"), 1));

    a.tour(sources);
    EXPECT_EQ(a.ecouteur(), nullptr);
    const std::string pris = "Port TCP 48869 déjà pris : une autre copie de Tarvik tourne-t-elle ?: ";
    // The sentence ends with a reason whose wording is not fixed here; it must merely be present,
    // hence the start and the length are checked and not the whole text.
    ASSERT_TRUE(a.erreur() && a.erreur()->starts_with(pris) && a.erreur()->size() > pris.size()) << a.erreur().value_or("");
    EXPECT_EQ(a.notifications, 1);

    autre.reset();
    // The delay runs on the test's clock: at 29,999 ms the turn must not even try, although the
    // port is free again, and one more millisecond reaches 30,000, where it does.
    a.horloge.avancer_ms(29'999);
    a.tour(sources);
    EXPECT_EQ(a.ecouteur(), nullptr) << "tried again before 30 s";
    EXPECT_EQ(a.notifications, 1);
    a.horloge.avancer_ms(1);
    a.tour(sources);
    ASSERT_NE(a.ecouteur(), nullptr);
    EXPECT_EQ(a.ecouteur()->ecoute.adresse().texte(), "0.0.0.0:48869");
    EXPECT_EQ(a.erreur(), std::nullopt);
    // One notification for the failure and one for the recovery; the turn that came too early
    // added none.
    EXPECT_EQ(a.notifications, 2);

    // A key too short for the transfers is the other failure of a start.
    a.cle = Octets(15, 1);
    // One millisecond is enough here: the last start succeeded, so no retry delay is running and
    // the changed key is tried on this turn.
    a.horloge.avancer_ms(1);
    a.tour(sources);
    EXPECT_EQ(a.ecouteur(), nullptr);
    EXPECT_EQ(a.erreur(), "Clé du groupe trop courte pour le transfert de fichiers.");
}

// A TCP connection from `source` to `source`:48869 sending a hello of the
// group; answers whether the server's hello came back.
bool bonjour_depuis(const char* source) {
    rr::Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &a.sin_addr);
    // The port is still 0, so the system picks the source port and only the source address is
    // imposed. The same structure then becomes the destination once its port is set.
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    a.sin_port = htons(rr::port_transferts);
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    rr::preparer_session_tcp(s.fd(), std::chrono::seconds(5));
    const auto b = rr::ecrire_bonjour_transfert(rr::identifiant_groupe_wifi(cle_essai()), {}, terminal);
    rr::FluxSocket flux(std::move(s));
    try {
        flux.ecrire(b);
        rr::BonjourTransfert recu{};
        // What the hello says is not looked at. A connection closed early may show as false here
        // or as an Erreur below, and both count as no answer.
        return rr::lire_exactement(flux, recu);
    } catch (const Erreur&) {
        return false;
    }
}

TEST(ServeurTerminaux, OnlyLocalSourcesReachTheHello) {
    if (!rr::essai::dans_espace_reseau()) return;
    const std::vector<std::pair<const char*, bool>> sources = {
        {"8.8.8.8", false}, {"172.32.0.1", false}, {"172.31.255.1", true}, {"192.168.1.20", true}};
    // Each address is put on the loopback interface, since bonjour_depuis binds to it and also
    // connects to it.
    for (const auto& [ip, _] : sources)
        ASSERT_EQ(test::lancer(std::string("ip addr add ") + ip + "/32 dev lo 2>&1").code, 0) << ip;
    Appareil a(0x1a, rr::port_transferts);
    a.tour(a.sources("0.0.0.0"));
    ASSERT_NE(a.ecouteur(), nullptr) << a.erreur().value_or("");
    for (const auto& [ip, local] : sources) EXPECT_EQ(bonjour_depuis(ip), local) << ip;
    // bonjour_depuis also answers false when its bind or connect fails. The counter shows that the
    // two refusals were made by the server, one for each public address.
    EXPECT_EQ(a.stats().sources_refusees.load(), 2u);
}

// A stream that keeps a copy of every byte it reads.
struct FluxEnregistre : rr::FluxOctets {
    std::unique_ptr<rr::FluxOctets> flux;
    Octets lus;
    std::size_t lire(std::span<std::uint8_t> tampon) override {
        const std::size_t n = flux->lire(tampon);
        // Only the n bytes received are kept: the rest of the buffer was not filled by this read
        // and would corrupt the recorded block.
        lus.insert(lus.end(), tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    void ecrire(std::span<const std::uint8_t> octets) override { flux->ecrire(octets); }
};

std::string hex(std::span<const std::uint8_t> o) {
    std::string h;
    for (const std::uint8_t b : o) {
        static constexpr char c[] = "0123456789abcdef";
        // High half first, always two digits: 0xA0 gives "a0" and 0x05 gives "05".
        h += c[b >> 4];
        h += c[b & 15];
    }
    return h;
}

TEST(ServeurTerminaux, ServesTheOffersOfTheSharingStateToTheTerminalsItSees) {
    Appareil a;
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    const std::string pour_tous_id = a.offrir("notes.txt", "pour tous\n");
    const std::string pour_lui = a.offrir("plan.gpx", "<gpx/>", terminal);
    a.offrir("autre.txt", "pour un autre", 0x99);
    // The turn comes after voir_terminal because it is the turn that reads the station; a terminal
    // listed later would be unknown until the next one.
    a.tour();
    ASSERT_NE(a.ecouteur(), nullptr) << a.erreur().value_or("");

    // Its catalogue: the offers for it and for all, newest first.
    rr::SessionTransfert s = ouvrir(a);
    const auto offres = demander_catalogue(s);
    ASSERT_EQ(offres.size(), 2u);
    // Index 1 in the local list is plan.gpx: autre.txt, published last, is at 0 although this
    // terminal's catalogue leaves it out. The size 6 is that of "<gpx/>". The date is copied from
    // the answer itself, so it is not compared.
    EXPECT_EQ(offres[0], (rr::Offre{pour_lui, GenreOffre::fichier, "plan.gpx", "", 6,
                                    lister_offres_locales(a.etat->dossier)[1].sha256, terminal, offres[0].le_ms}));
    EXPECT_EQ(offres[1].id, pour_tous_id);

    // A file read whole, then recorded as delivered; one not meant for it is refused.
    EXPECT_EQ(rr::recuperer_fichier_entier(s, pour_lui, "", 100), Octets({'<', 'g', 'p', 'x', '/', '>'}));
    {
        // The server's own threads write the deliveries, hence the lock. A delivery is found by
        // offer and node, then by path, which is empty for a lone file.
        std::lock_guard v(a.etat->verrou);
        EXPECT_EQ(a.etat->remises.at({pour_lui, terminal}).octets.at(""), 6u);
    }
    const std::string autre = lister_offres_locales(a.etat->dossier)[0].id;
    // An offer meant for 0x99 gets the same sentence as an id that does not exist, so the
    // requester cannot tell the two apart. The session stays usable after each refusal: the next
    // requests go through it too.
    EXPECT_EQ(echec([&] { rr::demander_fichier(s, autre, "", 0); }), "Ce fichier n'est plus partagé.");
    EXPECT_EQ(echec([&] { rr::demander_fichier(s, "0123456789abcdef", "", 0); }), "Ce fichier n'est plus partagé.");
    EXPECT_EQ(echec([&] { rr::demander_fichier(s, "carte-fr", "donnees/a.bin", 0); }), "Ce pack n'est plus offert.");

    // The right address with another node in the hello: refused in words, and counted.
    rr::SessionTransfert intrus = ouvrir(a, 0x27);
    // Opening the session succeeded, since this requester holds the group's key; the refusal comes
    // as the answer to its first request.
    EXPECT_EQ(echec([&] { demander_catalogue(intrus); }),
              "Terminal absent du Wi-Fi local de ce poste : connexion refusée.");
    EXPECT_EQ(a.stats().terminaux_refuses.load(), 1u);
    EXPECT_EQ(a.stats().acceptees.load(), 1u);
}

TEST(ServeurTerminaux, ACapturedBlockOpensWithTheSessionKeysInPython) {
    test::exiger_python_cryptography();
    Appareil a;
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    const std::string id = a.offrir("notes.txt", "pour tous\n");
    a.tour();
    rr::SessionTransfert s = ouvrir(a);
    // The stream is swapped once the hello is over, so the copy starts with the first encrypted
    // block and holds nothing of the opening exchange.
    auto enregistre = std::make_unique<FluxEnregistre>();
    enregistre->flux = std::move(s.session.flux);
    // Taken before the pointer is moved into the session: the object itself stays where it is, so
    // the reference remains valid as long as the session keeps that stream.
    FluxEnregistre& flux = *enregistre;
    s.session.flux = std::move(enregistre);
    // A single request, so the recorded bytes are exactly one block; another exchange would append
    // a second one to it.
    ASSERT_EQ(demander_catalogue(s).size(), 1u);

    // The block as it came on the wire, and the key the server sealed it with.
    const nlohmann::json bloc = {{"cle", hex(s.session.cle_reception.octets())}, {"bloc", hex(flux.lus)}};
    test::DossierTemporaire d;
    const auto chemin = d.ecrire("bloc.json", bloc.dump());
    const auto script = fs::path(test::donnees_test()).parent_path() / "app/partage/ouvrir_bloc.py";
    const auto sortie = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                     test::guillemets(chemin.string()) + " 2>&1");
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    EXPECT_EQ(sortie.texte, "Offres " + id + " notes.txt\n");
}

TEST(ServeurTerminaux, ACatalogueFrameStaysWithinOneBlock) {
    Appareil a;
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    // Offers of some 200 bytes each: 360 of them pass a block. Written
    // straight into the store, as publishing would leave them.
    for (int i = 0; i < 360; ++i) {
        char id[17];
        // Sixteen hexadecimal digits and the final zero fill the 17 bytes: 359 gives
        // "0000000000000167".
        std::snprintf(id, sizeof id, "%016x", i);
        const fs::path dossier = a.etat->dossier / "envois" / id;
        fs::create_directories(dossier);
        std::ofstream(dossier / "contenu") << "x";
        // The dates grow with i, so the newest-first catalogue starts at i = 359 and the cut
        // removes the small numbers. The names take 97 to 99 bytes, the hash 64 and the id 16,
        // which makes up most of the 200 bytes.
        const OffreLocale o{id, std::to_string(i) + std::string(96, 'n'), 1, std::string(64, 'a'), pour_tous,
                            static_cast<std::uint64_t>(1000 + i)};
        std::ofstream(dossier / "offre.json") << ecrire_offre_locale_json(o);
    }
    a.tour();
    rr::SessionTransfert s = ouvrir(a);
    const auto offres = demander_catalogue(s);
    ASSERT_LT(offres.size(), 360u);
    // Measures the encoded frame, since the limit bears on what is sent and not on the number of
    // offers.
    const auto taille = [](std::vector<rr::Offre> o) { return rr::encoder_trame_transfert(rr::trame::Offres{o}).size(); };
    EXPECT_LE(taille(offres), rr::taille_max_catalogue);
    // Cut from the end: the newest offers stay, and one more would not fit.
    const auto toutes = catalogue_local(*a.etat, terminal, 0);
    EXPECT_TRUE(std::equal(offres.begin(), offres.end(), toutes.begin()));
    // Taking one offer more than was sent stays inside `toutes`, because the ASSERT_LT above has
    // established that some were cut. Without this check, a server that cut far too many would
    // pass.
    EXPECT_GT(taille(std::vector(toutes.begin(), toutes.begin() + static_cast<std::ptrdiff_t>(offres.size() + 1))),
              rr::taille_max_catalogue);
}

// Under the data folder's key an offered file is never in clear on disk;
// the terminals get its plain bytes, from the start or from a resume at
// any offset, and nothing while the folder is locked.
TEST(ServeurTerminaux, AnOfferKeptEncryptedAtRestIsServedPlainFromAnyOffset) {
    Appareil a;
    Cle32 cle;
    cle.octets()[0] = 0x5A;
    const fs::path donnees = a.racine / "donnees";
    // Registered before the offer is published, so that the content is encrypted from its first
    // write.
    chiffrement::enregistrer_dossier_protege(donnees, &cle);
    // 3,145,735 bytes: the 7 extra ones make the content end off any power-of-two boundary, so a
    // short last piece is covered too.
    std::string contenu(3 * (1 << 20) + 7, '\0');
    std::uint32_t x = 12345;
    // A fixed generator, the same at every run; the unsigned product wraps by definition. The top
    // byte is taken because the low bits of such a sequence repeat quickly. Varied content makes a
    // shift by even one byte visible in the comparisons below.
    for (char& c : contenu) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    const auto vue = octets_de(contenu);
    const Octets clair(vue.begin(), vue.end());
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    const std::string id = a.offrir("releves.bin", contenu);
    a.tour();
    ASSERT_NE(a.ecouteur(), nullptr) << a.erreur().value_or("");

    const fs::path sur_disque = a.etat->dossier / "envois" / id / "contenu";
    const auto octets = *lire_fichier_si_present(sur_disque);
    EXPECT_EQ(octets.size(), clair.size() + chiffrement::surcout_fichier_chiffre);
    EXPECT_EQ(std::search(octets.begin(), octets.end(), clair.begin() + 5000, clair.begin() + 5064), octets.end())
        << "no stretch of the content in clear";
    EXPECT_EQ(chiffrement::dechiffrer_contenu(cle, octets), clair) << "a whole file of the usual format, tag included";
    // The offer announces its plain size, the one that offsets are counted in, and not the larger
    // size on disk.
    EXPECT_EQ(lister_offres_locales(a.etat->dossier).front().octets, clair.size());

    rr::SessionTransfert s = ouvrir(a);
    EXPECT_EQ(demander_catalogue(s).front().octets, clair.size());
    EXPECT_EQ(rr::recuperer_fichier_entier(s, id, "", 1 << 30), clair);
    // The second byte, a point inside the content, and the last byte: 3,145,734 leaves a single
    // byte to send.
    for (const std::uint64_t decalage : {std::uint64_t{1}, std::uint64_t{1'000'003}, std::uint64_t{clair.size() - 1}}) {
        // The answer is the size of the whole file, whatever the offset, and not what remains to
        // be sent.
        ASSERT_EQ(rr::demander_fichier(s, id, "", decalage), clair.size());
        Octets suite;
        for (;;) {
            rr::TrameTransfert t = rr::recevoir_trame_transfert(s.session);
            // Reading on to Fin also leaves the session ready for the next offset: a frame left
            // unread would be taken for the answer to the next request.
            if (std::holds_alternative<rr::trame::Fin>(t)) break;
            const auto& d = std::get<rr::trame::Donnees>(t).octets;
            suite.insert(suite.end(), d.begin(), d.end());
        }
        EXPECT_TRUE(std::equal(suite.begin(), suite.end(), clair.begin() + static_cast<std::ptrdiff_t>(decalage),
                               clair.end()) &&
                    suite.size() == clair.size() - decalage)
            << decalage;
    }

    // Locked: neither served nor published, and nothing written.
    chiffrement::enregistrer_dossier_protege(donnees, nullptr);
    // The session was opened while the key was there; the refusal shows that the key is looked up
    // again for each request.
    EXPECT_EQ(echec([&] { rr::demander_fichier(s, id, "", 0); }), chiffrement::message_verrouille);
    EXPECT_EQ(echec([&] { publier_offre_locale(*a.etat, "b.txt", octets_de("b"), pour_tous, a.horloge); }),
              chiffrement::message_verrouille);
    // The one entry is the first offer's folder: the refused publication did not even leave an
    // empty one.
    EXPECT_EQ(std::distance(fs::directory_iterator(a.etat->dossier / "envois"), fs::directory_iterator()), 1);
    chiffrement::enregistrer_dossier_protege(donnees, &cle);
}

TEST(ServeurTerminaux, AnOfferWithdrawnWhileServedStopsTheSending) {
    Appareil a;
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    // 32 MiB, far more than one frame carries, so that much remains to be sent when the offer is
    // withdrawn after the first one.
    const std::string id = a.offrir("film.bin", std::string(32 << 20, 'f'));
    a.tour();
    rr::SessionTransfert s = ouvrir(a);
    ASSERT_EQ(rr::demander_fichier(s, id, "", 0), 32u << 20);
    ASSERT_TRUE(std::holds_alternative<rr::trame::Donnees>(rr::recevoir_trame_transfert(s.session)));
    // The content stays in place: what stops the sending is the missing offer record, not a file
    // that can no longer be read.
    fs::remove(a.etat->dossier / "envois" / id / "offre.json");
    // Frames already on their way still arrive, so the loop reads past them. If the file came
    // through to its Fin, the function would return and echec would give "(no failure)".
    const std::string fin = echec([&] {
        for (;;)
            if (std::holds_alternative<rr::trame::Fin>(rr::recevoir_trame_transfert(s.session))) return;
    });
    EXPECT_EQ(fin, "Envoi arrêté par l'autre terminal.");
}

// What a server answers to a hello of the group, in bytes, before it closes.
std::size_t octets_du_bonjour(const rr::AdresseSocket& adresse) {
    // Works on the bare stream because ouvrir would throw in the same way for a refusal and for
    // silence; the count of bytes tells them apart.
    rr::FluxSocket flux(rr::connecter_tcp(adresse, std::chrono::seconds(3)));
    rr::preparer_session_tcp(flux.fd(), std::chrono::seconds(5));
    // Declared outside the try so that the bytes received before a reset are not lost.
    std::size_t recus = 0;
    try {
        flux.ecrire(rr::ecrire_bonjour_transfert(rr::identifiant_groupe_wifi(cle_essai()), {}, terminal));
        std::array<std::uint8_t, 64> tampon{};
        while (const std::size_t n = flux.lire(tampon)) recus += n;
    } catch (const Erreur&) {
        // Reset by the server: what came before counts.
    }
    return recus;
}

TEST(ServeurTerminaux, ANinthConnectionIsClosedWithoutAWord) {
    Appareil a;
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    a.tour();
    // Eight waiting for their hello, two an address: one address holds no more.
    std::vector<rr::Socket> huit;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (unsigned i = 0; i < rr::connexions_max_par_source; ++i)
            huit.push_back(rr::essai::connecter_depuis(source, a.adresse()));
    const auto ouvertes = a.ecouteur()->contexte->ouvertes;
    // A connection can be complete for the client before the server has taken it and counted it,
    // so the test waits for the counter.
    ASSERT_TRUE(attendre([&] { return ouvertes->load() == rr::connexions_max_transfert; }));
    EXPECT_EQ(octets_du_bonjour(a.adresse()), 0u);
    // One of the eight closes: a new one is served.
    huit.pop_back();
    // Likewise, the server notices the closing a little later; opening at once could still find
    // all eight places taken.
    ASSERT_TRUE(attendre([&] { return ouvertes->load() < rr::connexions_max_transfert; }));
    rr::SessionTransfert s = ouvrir(a);
    EXPECT_TRUE(demander_catalogue(s).empty());
}

TEST(ServeurTerminaux, TheCallbacksNeverKeepTheStateAlive) {
    auto etat = std::make_shared<EtatPartage>();
    GestionnairePartage g(etat);
    // Drops the test's reference. Had the manager kept a shared one of its own, the state would
    // live on and the calls below would not all answer as they do for a stopped station.
    etat.reset();
    EXPECT_FALSE(g.accepter_terminal(*rr::AdresseSocket::lire("127.0.0.1"), terminal));
    EXPECT_TRUE(g.offres_pour(terminal).empty());
    EXPECT_EQ(echec([&] { g.chemin_offert(terminal, "a", "", 0); }), "poste arrêté");
    EXPECT_FALSE(g.progression(terminal, "a", "", 10, 20));
}

TEST(ServeurTerminaux, AKnownTerminalIsItsNodeAtItsAddress) {
    radio::EtatWifiLocal wifi;
    wifi.terminaux = {{1, "A", "192.168.1.20", 48868, 0, false},
                      {2, "B", "fe80::1", 48868, 0, false},
                      {3, "C", "pas une adresse", 48868, 0, false},
                      {4, "D", "192.168.1.21", 65535, 0, false},
                      {5, "E", "192.168.1.22:80", 48868, 0, false}};
    // Three of the five are left out: C has no readable address, D's port 65535 has no successor
    // for the server, and E's address already carries a port. For the others, UDP 48868 gives TCP
    // 48869.
    const auto terminaux = terminaux_en_portee(wifi);
    ASSERT_EQ(terminaux.size(), 2u);
    EXPECT_EQ(terminaux[0].adresse.texte(), "192.168.1.20:48869");
    EXPECT_EQ(terminaux[1].adresse.texte(), "[fe80::1]:48869");

    EtatPartage etat;
    for (const auto& t : terminaux) etat.adresses_terminaux[t.noeud] = t.adresse;
    const std::vector<std::tuple<const char*, std::uint32_t, bool>> cas = {
        {"192.168.1.20:50000", 1, true}, {"192.168.1.20", 2, false}, {"192.168.1.21", 1, false},
        {"[fe80::1]:1", 2, true},       {"fe80::2", 2, false},      {"192.168.1.20", 9, false}};
    for (const auto& [source, noeud, connu] : cas)
        EXPECT_EQ(terminal_connu(etat, *rr::AdresseSocket::lire(source), noeud), connu) << source << " " << noeud;
}

// With the default of 0, the next attempt is already due whatever the clock says.
radio::Transfert attente(std::string id, std::uint32_t source, std::uint64_t prochain = 0) {
    radio::Transfert t;
    t.id = std::move(id);
    t.source = source;
    t.genre = "fichier";
    t.etat = "en-attente";
    t.prochain_essai_ms = prochain;
    return t;
}

TEST(ServeurTerminaux, TheFirstWaitingTransferInReachStartsAlone) {
    Appareil a;
    a.voir_terminal(terminal, "Salon", "127.0.0.1", port_libre());
    const std::uint64_t maintenant = static_cast<std::uint64_t>(a.horloge.maintenant_ms());
    // Each entry tests one rule: "loin" comes from a node out of reach, "plus-tard" is due 1 ms
    // too late, "celui-ci" is due exactly now, and "ensuite" is ready but placed after it. The
    // first two are passed over without blocking the list.
    a.etat->transferts = {attente("loin", 0x77), attente("plus-tard", terminal, maintenant + 1),
                          attente("celui-ci", terminal, maintenant), attente("ensuite", terminal)};
    // The download body may run on another thread than the test's, so the list of tasks is read
    // and written under this mutex.
    std::mutex m;
    std::vector<TacheTelechargement> taches;
    SourcesServeur sources = a.sources();
    sources.telecharger = [&](TacheTelechargement t) {
        std::lock_guard v(m);
        taches.push_back(std::move(t));
    };
    a.tour(sources);
    ASSERT_TRUE(attendre([&] {
        std::lock_guard v(m);
        return taches.size() == 1;
    }));
    {
        std::lock_guard v(m);
        const TacheTelechargement& t = taches[0];
        EXPECT_EQ(t.id, "celui-ci");
        ASSERT_EQ(t.terminaux.size(), 1u);
        EXPECT_EQ(t.terminaux[0].noeud, terminal);
        EXPECT_EQ(t.noeud, 0x1au);
        EXPECT_TRUE(std::ranges::equal(t.cle_groupe.octets(), cle_essai()));
        EXPECT_EQ(t.etat, a.etat);
        // The task shares the state's own stop flag and not a copy of its value: raising it in the
        // state reaches the download.
        EXPECT_EQ(t.arret, a.etat->arret_transfert);
    }
    EXPECT_EQ(a.etat->transferts[2].etat, "en-cours");
    EXPECT_EQ(a.etat->transfert_en_cours, "celui-ci");
    EXPECT_NE(test::lire_texte(a.etat->dossier / "transferts.json").find(R"("etat":"en-cours")"), std::string::npos);

    // One at a time; and with no download body nothing starts.
    a.tour(sources);
    // Frees the single place, so that "ensuite" could start now; what holds it back in the next
    // turn is that tour() brings sources with no download function.
    a.etat->transfert_en_cours.reset();
    a.tour();
    // There is no event to wait for when nothing must happen: the pause leaves time for a download
    // started by mistake to show up in the list.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard v(m);
    EXPECT_EQ(taches.size(), 1u);
    EXPECT_EQ(a.etat->transferts[3].etat, "en-attente");
}

// Both saves of the loop (a transfer offered, a download started) run on
// the server's thread: a failure is kept as the sharing state's error, and
// the transfers move on all the same.
TEST(ServeurTerminaux, AListThatCannotBeSavedIsReportedAndTheTransfersMoveOn) {
    Appareil a(0x1a), b(0x26);
    b.voir_terminal(0x1a, "Cuisine", "127.0.0.1", a.port_ecoute());
    b.offrir("notes.txt", "pour tous\n");
    // b must be listening before a's turn, which fetches b's catalogue to learn of the offer.
    b.tour();
    a.voir_terminal(0x26, "Salon", "127.0.0.1", b.port_ecoute());
    // Locks the sharing folder of a alone, so its list cannot be written; b has its own root and
    // goes on serving.
    chiffrement::enregistrer_dossier_protege(a.etat->dossier, nullptr);
    const std::string refus = std::string("Liste des transferts non enregistrée : ") + chiffrement::message_verrouille;

    a.tour();
    ASSERT_EQ(a.etat->transferts.size(), 1u);
    // The transfer is in memory in spite of the failed save, and it waits because this turn has no
    // download function.
    EXPECT_EQ(a.etat->transferts[0].etat, "en-attente");
    EXPECT_EQ(a.erreur(), refus) << "the offer seen";

    {
        std::lock_guard v(a.etat->verrou);
        // Cleared so that the same sentence, found again below, can only come from the second
        // save.
        a.etat->erreur.reset();
    }
    std::atomic<int> taches{0};
    SourcesServeur sources = a.sources();
    sources.telecharger = [&](TacheTelechargement) { ++taches; };
    a.tour(sources);
    ASSERT_TRUE(attendre([&] { return taches == 1; }));
    EXPECT_EQ(a.etat->transferts[0].etat, "en-cours");
    EXPECT_EQ(a.erreur(), refus) << "the download started";
    EXPECT_FALSE(fs::exists(a.etat->dossier / "transferts.json"));
    std::lock_guard v(a.etat->verrou);
    a.etat->transfert_en_cours.reset();  // no download ran: nothing to wait for at the end
}

}  // namespace
}  // namespace tarvik::app
