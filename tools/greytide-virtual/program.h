// The program that the runner runs on the virtual machine: one call, its exit status.
#pragma once

int run_program();
