// Stand-in for SDL's main header in the Windows platform test, which is built without SDL:
// without SDL's main wrapper the entry point stays the program's own main.
#pragma once
