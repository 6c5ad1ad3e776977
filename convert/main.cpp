// qnm-convert: makes QNM animations from videos and images, and exports them again.
#include "convert/Convert.h"

int main(int argc, char** argv)
{
    return Convert::Run(argc, argv);
}
