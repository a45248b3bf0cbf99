#pragma once

// Registers the pictures and icons compiled into the program. Safe to call more than once.
void InitResources();
