# Sourced by the unattended tests: a fresh installation of the workstation
# and the environment of a scripted run (no display, the virtual flatbed as
# the manager's default source, SANE off).
# Needs $bin (the build's program folder), $resources and $work.

# The program, the data source manager and the flatbed's picture in a folder
# of their own, with the shipped settings and the flatbed as scanner.
install_program() { # folder
    mkdir -p "$1"
    cp "$bin/Orvanta" "$bin/libTWAIN_32.so" "$bin/virtual_flatbed.jpg" "$1/"
    sed -e 's/^ScannerID=.*\r$/ScannerID=Virtual Flatbed\r/' "$resources/Config.ini" > "$1/Config.ini"
}

printf '[Manager]\nDefaultSource=Virtual Flatbed\n[Sane]\nEnabled=false\n' > "$work/twain.ini"
ORVANTA_TWAIN_SETTINGS="$work/twain.ini"
export ORVANTA_TWAIN_SETTINGS
unset ORVANTA_FLATBED_IMAGE DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
