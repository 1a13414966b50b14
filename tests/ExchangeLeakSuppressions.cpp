// libgettextpo keeps some of what reading a PO file allocates for the life
// of the process (names of files and charsets, messages of errors). The
// leak checker of the sanitizer builds is told so, for that library only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgettextpo.so\n";
}
