// A library with the manager's file name but without DSM_Entry.
extern "C" __attribute__((visibility("default"))) int NotTheEntry()
{
    return 0;
}
