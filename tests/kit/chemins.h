// Where the tests find the checkout's data and scripts and the programs the
// build made. One generated file holds these absolute paths, so that no other
// file's compilation names the checkout and the compiler cache serves a clone
// in another folder.
#pragma once

#include <string>

namespace tarvik::test {

std::string donnees_test();          // tests/donnees
std::string dossier_scripts();       // scripts/
std::string programme_faux_llama();  // the test stand-in for llama-server
std::string faux_sherpa_onnx();      // the test stand-in for sherpa-onnx's C library
std::string programme_faux_valhalla();  // the test stand-in for valhalla_service
std::string programme_faux_whisper(); // the test stand-in for whisper-cli
std::string programme_zim();         // tarvik-zim
std::string programme_commande();    // tarvik-commande
std::string programme_radio();       // tarvik-radio
std::string interface_construite();  // the interface's build output
std::string pages_interface();       // ui/src/pages
std::string programme_protoc();      // protoc, the protobuf compiler (for --decode_raw)
std::string programme_node();        // node
std::string programme_python();      // the python3 that imports Debian's modules (cmake/Python.cmake)
std::string faux_module_meshtastic(); // tests/fakes/module-meshtastic

}  // namespace tarvik::test
