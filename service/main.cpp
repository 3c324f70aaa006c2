// main.cpp - entry point of ZarvoCallerIDService.
#include "service/program.h"

int main() {
  return zarvo::service::RunServiceProgram();
}
