# Debian's libexpat is the yardstick the XML reader is measured against.
ostrand_link_found(bench_xml EXPAT EXPAT::EXPAT)
