// Process entry: everything happens in lancer_application.
#include "app/demarrage/lancer.h"

int main(int argc, char** argv) { tarvik::app::lancer_application(argc, argv); }
