/* libnova's tables of the sun's and the moon's motion, 2.7 MB, are read only when a day's
   almanac is computed. Left where the archive falls in the link they sit between the rest of
   the program's read-only data, and a start reads pages of them with it: the kernel maps a
   file in blocks around each page touched. This puts them after all of it. */
SECTIONS
{
  .rodata.libnova : { *libnova.a:*(.rodata .rodata.*) }
}
INSERT AFTER .rodata;
