#include "app/App.h"

int main(int argc, char** argv) { return tb::RunApp(argc, argv); }
